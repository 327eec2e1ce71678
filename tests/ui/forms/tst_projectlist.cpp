#include "common/controllerscope.h"
#include "common/modalanswer.h"
#include "base/commatext.h"
#include "base/utils.h"
#include "core/engine/project.h"
#include "core/engine/projects.h"
#include "core/engine/startpoint.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/mainlists.h"
#include "ui/forms/progressdelegate.h"
#include "ui/forms/projectcells.h"
#include "ui/forms/projectcommands.h"
#include "ui/forms/projectlist.h"
#include "ui/forms/projectopen.h"
#include "ui/uiwindowservices.h"
#include "base/xmldocument.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using M = TProjectListModel;

// A web project file saving into the folder beside it; with work left it
// has a start point not fetched yet, so it stays open when reopened.
QString writeProject(const QString &file, bool workLeft)
{
    std::unique_ptr<TSProject> project = TSProject::Create(QStringLiteral("Web"));
    project->Name = QFileInfo(file).baseName();
    project->SavePath = QFileInfo(file).absolutePath() + QStringLiteral("/site");
    if (workLeft) {
        TStartPoint *point = project->StartPoints->AddWeb();
        point->Address = QStringLiteral("http://127.0.0.1:9/");
        point->Status = 1;
    }
    return project->SaveToFile(file) ? file : QString();
}

// The Projects list and its commands over a controller without plug-ins;
// the reopen question is answered by the recording windows.
struct Projects
{
    Projects()
    {
        commands.HookController();
        commands.ShowProjects = [this] { ++shown; };
        // Paused: nothing tries to fetch the start points.
        scope.Windows->Choice = TReopenChoice{true, 0, false};
    }
    QString file(const QString &name, bool workLeft = true) const
    {
        return writeProject(scope.Folder.filePath(name), workLeft);
    }
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < tree.Model()->rowCount(); ++r)
            out << tree.Model()->index(r, M::colName).data().toString();
        return out;
    }
    int asked() const { return int(scope.Windows->ReopenWarnings.size()); }

    ControllerScope scope;
    TProjectTree tree;
    TProjectCommands commands{&tree};
    int shown = 0;
};

QStringList entries(const QMenu &menu)
{
    QStringList out;
    for (const QAction *a : menu.actions()) {
        if (a->isVisible())
            out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return out;
}

} // namespace

class TestProjectList : public QObject
{
    Q_OBJECT

private slots:
    // A project open under one name is found under every other spelling of
    // its file; only a new file asks and opens. The Projects view is shown
    // after every try.
    void reopeningByAnotherSpellingDoesNothing()
    {
        Projects p;
        QVERIFY(QDir(p.scope.Folder.path()).mkpath(QStringLiteral("x")));
        const QString a = p.file(QStringLiteral("a.spf"));
        const QString b = p.file(QStringLiteral("b.spf"));
        const QString c = p.file(QStringLiteral("c.spf"));
        for (const QString &f : {a, b, c})
            p.commands.OpenProject(f, false);
        QCOMPARE(p.names(), (QStringList{"a", "b", "c"}));
        QCOMPARE(p.asked(), 3);

        const QString link = p.scope.Folder.filePath(QStringLiteral("link.spf"));
        QVERIFY(QFile::link(c, link));
        const QString dotted = p.scope.Folder.filePath(QStringLiteral("x/../c.spf"));
        QDir::setCurrent(p.scope.Folder.path());
        for (const QString &f : {link, dotted, QStringLiteral("./x/../c.spf"), c}) {
            p.commands.OpenProject(f, true);
            QCOMPARE(p.asked(), 3);
            QCOMPARE(p.scope->Projects->Count(), 3);
        }
        p.commands.OpenProject(p.file(QStringLiteral("d.spf")), false);
        QCOMPARE(p.asked(), 4);
        QCOMPARE(p.names(), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(p.shown, 8);
        QCOMPARE(int(p.scope->Projects->Items(3)->Status), int(psPaused));
    }

    // The choice in the dialog: "Terminate Capture" with nothing left ends
    // the project at once; otherwise the check box decides between waiting
    // and paused; Cancel and a broken file give nothing, and still show
    // the Projects view. A broken file says so without the question.
    void reopenAnswers_data()
    {
        QTest::addColumn<bool>("workLeft");
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("requeue");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<int>("status");  // -1: no project open afterwards
        QTest::newRow("terminate, nothing left") << false << false << true << 0 << true << -1;
        QTest::newRow("terminate, nothing left, no start") << false << false << true << 0 << false << -1;
        QTest::newRow("terminate, work left, no start") << true << false << true << 0 << false << int(psPaused);
        QTest::newRow("updates, no start") << false << false << true << 1 << false << int(psPaused);
        QTest::newRow("retry, no start") << false << false << true << 2 << false << int(psPaused);
        QTest::newRow("cancel") << true << false << false << 0 << true << -1;
        QTest::newRow("broken file") << true << true << true << 0 << true << -1;
    }
    void reopenAnswers()
    {
        QFETCH(bool, workLeft);
        QFETCH(bool, broken);
        QFETCH(bool, accepted);
        QFETCH(int, requeue);
        QFETCH(bool, autoStart);
        QFETCH(int, status);
        Projects p;
        QString file = p.file(QStringLiteral("job.spf"), workLeft);
        if (broken) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("<Project Type=\"Web\"><Name>cut");
        }
        p.scope.Windows->Choice = TReopenChoice{accepted, quint8(requeue), autoStart};
        p.commands.OpenProject(file, false);
        QCOMPARE(p.shown, 1);
        QCOMPARE(p.asked(), broken ? 0 : 1);
        if (status < 0) {
            QCOMPARE(p.scope->Projects->Count(), 0);
            QCOMPARE(p.tree.Model()->rowCount(), 0);
            QCOMPARE(!p.scope.Windows->Messages.isEmpty(), broken);
            // A completed project is a recent one now.
            const bool completed = accepted && !broken;
            QCOMPARE(CommaText::split(p.scope->Options->GetStr(optProjectHistory)).contains(file), completed);
            return;
        }
        QCOMPARE(p.scope->Projects->Count(), 1);
        TSProject *project = p.scope->Projects->Items(0);
        QCOMPARE(int(project->Status), status);
        QCOMPARE(int(project->Requeue), requeue);
        QCOMPARE(p.tree.Model()->index(0, M::colName).data(ImageIndexRole).toInt(),
                 ProjectStateImageIndex(quint8(status)));
    }

    // Closed projects are stored newest first; the menu lists them from the
    // last stored back to the second (the first is not listed), at most
    // ten; a file that is gone is listed disabled; with none, only "There
    // is no item" shows.
    void recentProjectsMenu()
    {
        Projects p;
        QMenu menu;
        p.commands.FillRecentProjects(&menu);
        QCOMPARE(entries(menu), QStringList{Strings::MenuNoRecent + QStringLiteral(" (off)")});

        const QString a = p.file(QStringLiteral("a.spf"));
        const QString b = p.file(QStringLiteral("b&c.spf"));
        const QString c = p.file(QStringLiteral("c.spf"));
        p.commands.OpenProject(a, false);
        p.commands.OpenProject(b, false);
        p.commands.OpenProject(c, false);
        QCOMPARE(p.tree.Model()->rowCount(), 3);
        p.scope->Projects->Items(0)->SetStatus(psStopped);
        // One closed project: stored, but not listed.
        p.commands.FillRecentProjects(&menu);
        QCOMPARE(entries(menu), QStringList{Strings::MenuNoRecent + QStringLiteral(" (off)")});
        p.scope->Projects->Items(0)->SetStatus(psStopped);
        p.scope->Projects->Items(0)->SetStatus(psStopped);
        QCOMPARE(p.tree.Model()->rowCount(), 0);
        QCOMPARE(CommaText::split(p.scope->Options->GetStr(optProjectHistory)), (QStringList{c, b, a}));

        p.commands.FillRecentProjects(&menu);
        QCOMPARE(menu.actions().size(), 3);
        QString bCaption = b;
        QCOMPARE(entries(menu), (QStringList{a, bCaption.replace("&", "&&")}));
        QCOMPARE(menu.actions().at(2)->toolTip(), b);

        // Gone from the disk: still listed, not to be clicked. Twice filled
        // gives the same entries, not more.
        QVERIFY(QFile::remove(a));
        p.commands.FillRecentProjects(&menu);
        QCOMPARE(entries(menu), (QStringList{a + QStringLiteral(" (off)"), bCaption}));

        // A click opens it again, as the open command does.
        menu.actions().at(2)->trigger();
        QCOMPARE(p.names(), QStringList{"b&c"});

        // Eleven names stored, one written with "\": the last ten back to
        // the second.
        QStringList stored;
        for (int i = 0; i < 11; ++i)
            stored << p.scope.Folder.filePath(QStringLiteral("p%1.spf").arg(i));
        stored[10].replace(QLatin1Char('/'), QLatin1Char('\\'));
        p.scope->Options->SetStr(optProjectHistory, CommaText::join(stored));
        p.commands.FillRecentProjects(&menu);
        const QStringList listed = entries(menu);
        QCOMPARE(listed.size(), 10);
        QCOMPARE(listed.first(), p.scope.Folder.filePath(QStringLiteral("p10.spf")) + QStringLiteral(" (off)"));
        QCOMPARE(listed.last(), p.scope.Folder.filePath(QStringLiteral("p1.spf")) + QStringLiteral(" (off)"));
    }

    // Rows follow the controller's events: one row per project however
    // often it is announced, its cells repainted once per turn of the
    // event loop, and none for a project that was closed meanwhile.
    void rowsFollowTheController()
    {
        Projects p;
        TSProject *project = p.scope->Projects->AddWeb();
        project->Name = QStringLiteral("Site");
        project->CurrentFiles = 3;
        project->TotalFiles = 10;
        project->CurrentSize = qint64(5) << 32;
        project->Username = QStringLiteral("ann");
        project->Priority = 5;
        p.scope->DoProjectAdded(project);
        p.scope->DoProjectAdded(project);
        QCOMPARE(p.tree.Model()->rowCount(), 1);

        const auto cell = [&](int column) { return p.tree.Model()->index(0, column).data().toString(); };
        QCOMPARE(cell(M::colFiles), QStringLiteral("3/10"));
        QCOMPARE(cell(M::colFilesDownloaded), QStringLiteral("3"));
        QCOMPARE(cell(M::colTotalFiles), QStringLiteral("10"));
        QCOMPARE(cell(M::colFilesLeft), QStringLiteral("7"));
        QCOMPARE(cell(M::colLogin), QStringLiteral("ann"));
        QCOMPARE(cell(M::colDownloadedByte), QString::number(qint64(5) << 32));
        QCOMPARE(cell(M::colDownloaded), p.scope->FormatSize(qint64(5) << 32));
        QCOMPARE(cell(M::colProgress), QStringLiteral("30%"));
        QCOMPARE(cell(M::colProgression), QStringLiteral("30%"));
        QCOMPARE(p.tree.Model()->index(0, M::colProgress).data(PercentRole).toInt(), 30);
        QCOMPARE(cell(M::colPriority), TSUtils::GetPriorityName(5));

        QSignalSpy changed(p.tree.Model(), &QAbstractItemModel::dataChanged);
        for (int i = 0; i < 5; ++i)
            project->AddBytes(100);
        QCOMPARE(changed.size(), 0);
        QTRY_COMPARE(changed.size(), 1);

        // Closed, the project is no longer the controller's to delete.
        std::unique_ptr<TSProject> closed(project);
        p.scope->ProjectClosed(project);
        QCOMPARE(p.tree.Model()->rowCount(), 0);
        p.scope->DoProjectAdded(project);
        QCOMPARE(p.tree.Model()->rowCount(), 0);
    }

    void stateIcons_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("image");
        QTest::newRow("waiting") << 1 << 3;
        QTest::newRow("running") << 2 << 0;
        QTest::newRow("paused") << 4 << 2;
        QTest::newRow("completed") << 5 << 4;
        QTest::newRow("stopped") << 6 << 1;
        QTest::newRow("unknown") << 255 << -1;
        QTest::newRow("three") << 3 << -1;
    }
    void stateIcons()
    {
        QFETCH(int, status);
        QFETCH(int, image);
        Projects p;
        TSProject *project = p.scope->Projects->AddWeb();
        project->Status = quint8(status);
        p.scope->DoProjectAdded(project);
        QCOMPARE(p.tree.Model()->index(0, M::colName).data(ImageIndexRole).toInt(), image);
    }

    // The list keeps its columns like the download lists: five shown, the
    // bar in Progress, its layout stored under its name.
    void columnsAndLayout()
    {
        Projects p;
        QCOMPARE(p.tree.objectName(), QStringLiteral("ProjectTree"));
        QCOMPARE(p.tree.Model()->columnCount(), 13);
        int visible = 0;
        for (int c = 0; c < M::ColumnCount; ++c)
            visible += p.tree.header()->isSectionHidden(c) ? 0 : 1;
        QCOMPARE(visible, 5);
        QCOMPARE(p.tree.Delegate()->ProgressColumn(), int(M::colProgress));
        QVERIFY(!p.tree.rootIsDecorated());

        p.tree.header()->setSectionHidden(M::colPriority, false);
        TMainLists lists;
        lists.Projects = &p.tree;
        XmlElement columns(QStringLiteral("Columns"));
        lists.SaveAllColumns(&columns);
        QVERIFY(columns.child(QStringLiteral("ProjectTree")));

        TProjectTree other;
        TMainLists restored;
        restored.Projects = &other;
        restored.LoadAllColumns(&columns);
        QVERIFY(!other.header()->isSectionHidden(M::colPriority));
    }

    // The dialog's defaults and the choice it gives back.
    void reopenDialog_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<bool>("autoStart");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("requeue");
        QTest::newRow("defaults") << QString() << true << true << 0;
        QTest::newRow("updates") << "rbUpdate" << true << true << 1;
        QTest::newRow("retry, no start") << "rbRetry" << false << true << 2;
        QTest::newRow("cancel") << "rbRetry" << true << false << 2;
    }
    void reopenDialog()
    {
        QFETCH(QString, pick);
        QFETCH(bool, autoStart);
        QFETCH(bool, ok);
        QFETCH(int, requeue);
        // What the dialog showed when it opened: name, title, the default
        // choice and check, and the warning.
        QStringList seen;
        QString warning;
        answerNextDialog([&](QDialog *dialog) {
            auto *terminate = dialog->findChild<QRadioButton *>(QStringLiteral("rbTerminate"));
            auto *start = dialog->findChild<QCheckBox *>(QStringLiteral("cbAutoStart"));
            auto *label = dialog->findChild<QLabel *>(QStringLiteral("lbWarning"));
            seen << dialog->objectName() << dialog->windowTitle()
                 << QString::number(terminate && terminate->isChecked()) << QString::number(start && start->isChecked());
            warning = label && !label->isHidden() ? label->text() : QString();
            if (auto *radio = pick.isEmpty() ? nullptr : dialog->findChild<QRadioButton *>(pick))
                radio->setChecked(true);
            if (start)
                start->setChecked(autoStart);
            if (ok)
                dialog->accept();
            else
                dialog->reject();
        });
        UiWindowServices windows;
        const TReopenChoice choice =
            windows.askProjectReopen(QStringLiteral("/tmp/job.spf"), pick.isEmpty() ? QStringLiteral("Outside!") : QString());
        QCOMPARE(choice.Accepted, ok);
        QCOMPARE(int(choice.Requeue), requeue);
        QCOMPARE(choice.AutoStart, autoStart);
        QCOMPARE(warning, pick.isEmpty() ? QStringLiteral("Outside!") : QString());
        QCOMPARE(seen, (QStringList{"foProjectOpen", "Project Reopen", "1", "1"}));
    }

    // How the dialog looks with the longest text it shows.
    void reopenDialogPicture()
    {
        TfoProjectOpen dialog;
        dialog.SetFileName(QStringLiteral("/home/user/Projects/a rather long project name.spf"));
        dialog.SetWarning(QStringLiteral("This project saves its files in \"/etc\", outside the download "
                                         "folder \"/home/user/Downloads/\"."));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage picture = dialog.grab().toImage();
        QVERIFY(!picture.isNull());
        picture.save(QDir::temp().filePath(QStringLiteral("projectopen.png")));
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->isVisible() && label->wordWrap())
                QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
    }

    // The program's own windows: a project file from outside reaches the
    // dialog through the window interface and opens through the commands,
    // which show the Projects view.
    void openFromOutsideThroughTheWindows()
    {
        Projects p;
        const QString file = p.file(QStringLiteral("out.spf"));
        auto windows = std::make_unique<UiWindowServices>();
        windows->setProjectCommands(&p.commands);
        p.scope->SetWindowServices(std::move(windows));
        answerNextDialog([](QDialog *dialog) {
            dialog->findChild<QCheckBox *>(QStringLiteral("cbAutoStart"))->setChecked(false);
            dialog->accept();
        });
        p.scope->Windows->openProject(file);
        QCOMPARE(p.names(), QStringList{"out"});
        QCOMPARE(p.shown, 1);
    }
};

QTEST_MAIN(TestProjectList)
#include "tst_projectlist.moc"
