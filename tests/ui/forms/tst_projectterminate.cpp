#include "common/fakedownload.h"
#include "common/openerscope.h"
#include "common/scriptedchooser.h"
#include "common/uiwindowsscope.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/pweb.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/ftpterminate.h"
#include "ui/forms/nntpterminate.h"
#include "ui/forms/projectcells.h"
#include "ui/forms/projectterminate.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

std::unique_ptr<TSProject> makeProject(const QString &kind, bool saveFiles, const QString &handlers,
                                       const QString &savePath)
{
    std::unique_ptr<TSProject> project = TSProject::Create(kind);
    project->Name = QStringLiteral("Done");
    project->SaveFiles = saveFiles;
    project->SavePath = savePath;
    if (handlers.contains(QLatin1Char('L')))
        project->AddLinksHandler();
    if (handlers.contains(QLatin1Char('N')))
        project->AddNewsLinksHandler();
    if (handlers.contains(QLatin1Char('E')))
        project->AddEmailHandler();
    if (handlers.contains(QLatin1Char('F')))
        project->AddFilesHandler();
    return project;
}

// Each box as "name:EC": enabled and checked, "1" or "0".
QString statesOf(const QWidget *dialog)
{
    QStringList states;
    for (const QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        states.append(box->objectName() + QLatin1Char(':') + QLatin1Char(box->isEnabled() ? '1' : '0')
                      + QLatin1Char(box->isChecked() ? '1' : '0'));
    }
    return states.join(QLatin1Char(' '));
}

void setBoxes(QWidget *dialog, const QStringList &ticked)
{
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
        box->setChecked(ticked.contains(box->objectName()));
}

void pressOk(QWidget *dialog)
{
    dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
}

// Answers modal dialogs while it lives: records their class and rejects.
class DialogWatcher
{
public:
    DialogWatcher()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                Seen.append(QString::fromLatin1(dialog->metaObject()->className()));
                Parentless = Parentless && !dialog->parentWidget();
                dialog->reject();
            }
        });
        m_timer.start(10);
    }
    QStringList Seen;
    bool Parentless = true;

private:
    QTimer m_timer;
};

} // namespace

class TestProjectTerminate : public QObject
{
    Q_OBJECT

private slots:
    void boxStates_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("saveFiles");
        QTest::addColumn<QString>("handlers");
        QTest::addColumn<QString>("states");
        QTest::newRow("web without a local copy")
            << "Web" << false << "L" << "OpenBox:01 MhtmlBox:00 LinksBox:10 EmailsBox:00 HelpBox:00";
        QTest::newRow("web without a local copy, e-mails")
            << "Web" << false << "LE" << "OpenBox:01 MhtmlBox:00 LinksBox:10 EmailsBox:11 HelpBox:00";
        QTest::newRow("web with a local copy")
            << "Web" << true << "L" << "OpenBox:11 MhtmlBox:10 LinksBox:10 EmailsBox:00 HelpBox:10";
        QTest::newRow("ftp that only listed") << "Ftp" << false << "F" << "OpenBox:01 ExportBox:11";
        QTest::newRow("ftp with a local copy") << "Ftp" << true << "F" << "OpenBox:11 ExportBox:10";
        QTest::newRow("news without handlers") << "Nntp" << true << "" << "OpenBox:11 LinksBox:00 EmailsBox:00";
        QTest::newRow("news with handlers") << "Nntp" << false << "NE" << "OpenBox:01 LinksBox:11 EmailsBox:11";
    }
    void boxStates()
    {
        QFETCH(QString, kind);
        QFETCH(bool, saveFiles);
        QFETCH(QString, handlers);
        QFETCH(QString, states);
        UiControllerScope scope;
        std::unique_ptr<TSProject> project = makeProject(kind, saveFiles, handlers, scope.Folder.path());
        std::unique_ptr<TfoTerminate> dialog = TfoTerminate::Create(kind);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Project Terminated"));
        dialog->SetProject(project.get());
        QCOMPARE(dialog->Project(), project.get());
        QCOMPARE(statesOf(dialog.get()), states);
    }

    // A project whose downloads failed says how many in its row and its
    // end dialog, whatever its kind, and the dialog lists each address with
    // its reason; one where nothing failed keeps the usual text.
    void failuresAreCountedAndListed_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("web") << "Web";
        QTest::newRow("ftp") << "Ftp";
        QTest::newRow("news") << "Nntp";
    }
    void failuresAreCountedAndListed()
    {
        QFETCH(QString, kind);
        UiControllerScope scope;
        std::unique_ptr<TSProject> project = makeProject(kind, true, QString(), scope.Folder.path());
        const QString intro = [&kind] {
            std::unique_ptr<TfoTerminate> plain = TfoTerminate::Create(kind);
            return plain->findChild<QLabel *>(QStringLiteral("IntroLabel"))->text();
        }();
        {
            std::unique_ptr<TfoTerminate> dialog = TfoTerminate::Create(kind);
            dialog->SetProject(project.get());
            dialog->show();
            QCoreApplication::processEvents();
            QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("IntroLabel"))->text(), intro);
            QVERIFY(!dialog->findChild<QTreeWidget *>(QStringLiteral("FailedList")));
        }
        QCOMPARE(ProjectValueText(project.get(), TProjectValue::Files), QStringLiteral("0/0"));

        // A download still running keeps the project from ending.
        project->Downloads.append(new FakeDownload(QStringLiteral("http://host/running")));
        const QList<QPair<QString, QString>> failures = {
            {QStringLiteral("http://user:secret@host/missing.png"), QStringLiteral("The file is not on the server")},
            {QStringLiteral("http://host/quiet.png"), QString()}};
        for (const auto &[url, reason] : failures) {
            auto *download = new FakeDownload(url);
            if (!reason.isEmpty())
                download->Values.insert(QStringLiteral("status=0"), QLatin1Char('<') + reason);
            download->Status = dsFailed;
            project->Downloads.append(download);
            project->DownloadTerminated(download);
            download->Free();
        }
        QCOMPARE(project->FailedCount(), 2);
        QCOMPARE(ProjectValueText(project.get(), TProjectValue::Files), QStringLiteral("2/0 (2 failed)"));

        std::unique_ptr<TfoTerminate> dialog = TfoTerminate::Create(kind);
        dialog->SetProject(project.get());
        dialog->show();
        QCoreApplication::processEvents();
        // The form's texts are in place by now; the count stays.
        const QString text = dialog->findChild<QLabel *>(QStringLiteral("IntroLabel"))->text();
        QCOMPARE(text, Strings::fillPlaceholder(Strings::PrjEndFailed, u"%count%", QStringLiteral("2")));
        QVERIFY(text.startsWith(QStringLiteral("Your project has ended, but 2 of its downloads failed")));
        const auto *list = dialog->findChild<QTreeWidget *>(QStringLiteral("FailedList"));
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(list->headerItem()->text(0), Strings::PrjFailedAddress);
        QCOMPARE(list->headerItem()->text(1), Strings::PrjFailedReason);
        // The login stays out of the window.
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("http://host/missing.png"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("The file is not on the server"));
        QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("http://host/quiet.png"));
        QCOMPARE(list->topLevelItem(1)->text(1), Strings::PrjFailedNoReason);
        // The boxes work as before.
        QVERIFY(dialog->findChild<QCheckBox *>(QStringLiteral("OpenBox"))->isEnabled());
        const QByteArray shots = qgetenv("SIVANO_TEST_SHOTS");
        if (!shots.isEmpty())
            dialog->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/terminate-") + kind + QStringLiteral(".png"));
    }

    void noProjectSetsNothing()
    {
        UiControllerScope scope;
        TfoProjectTerminate dialog;
        const QString before = statesOf(&dialog);
        dialog.SetProject(nullptr);
        QCOMPARE(statesOf(&dialog), before);
        dialog.show();
        pressOk(&dialog);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // Links, then a cancelled e-mail box: the dialog stays open, the links
    // file is there, and OK asks for the links file again.
    void cancelledSaveBoxKeepsTheDialogOpen()
    {
        UiControllerScope scope;
        ChooserScope chooser;
        std::unique_ptr<TSProject> project = makeProject(QStringLiteral("Web"), false, QStringLiteral("LE"),
                                                         scope.Folder.path());
        TfoProjectTerminate dialog;
        dialog.SetProject(project.get());
        setBoxes(&dialog, {QStringLiteral("LinksBox"), QStringLiteral("EmailsBox")});
        dialog.show();
        const QString links = scope.Folder.filePath(QStringLiteral("links.txt"));
        chooser->answer(links);
        chooser->cancel();
        pressOk(&dialog);
        QVERIFY(dialog.isVisible());
        QVERIFY(QFile::exists(links));
        QCOMPARE(chooser->Boxes.size(), 2);
        QCOMPARE(chooser->Boxes.at(0).Kind, QStringLiteral("save"));
        QCOMPARE(chooser->Boxes.at(0).Caption, Strings::SaveLinks);
        QCOMPARE(chooser->Boxes.at(0).Request.FileName, QStringLiteral("links"));
        QCOMPARE(chooser->Boxes.at(0).Request.DefaultSuffix, QStringLiteral("txt"));
        QCOMPARE(chooser->Boxes.at(0).Request.Filters.size(), 4);
        QCOMPARE(chooser->Boxes.at(1).Caption, Strings::SaveEmails);
        QCOMPARE(chooser->Boxes.at(1).Request.FileName, QStringLiteral("emails"));

        chooser->cancel();
        pressOk(&dialog);
        QCOMPARE(chooser->Boxes.size(), 3);
        QCOMPARE(chooser->Boxes.at(2).Caption, Strings::SaveLinks);
        QVERIFY(dialog.isVisible());
        QVERIFY(scope.Ui->Messages.isEmpty());
    }

    // The web dialog runs its actions in order: archive, help project,
    // links, e-mails, folder; each box with its own file.
    void webActionsRunInOrder()
    {
        UiControllerScope scope;
        ChooserScope chooser;
        OpenerScope opener;
        const QString save = scope.Folder.filePath(QStringLiteral("site"));
        QVERIFY(QDir().mkpath(save));
        std::unique_ptr<TSProject> project = makeProject(QStringLiteral("Web"), true, QStringLiteral("LE"), save);
        TfoProjectTerminate dialog;
        dialog.SetProject(project.get());
        setBoxes(&dialog, {"OpenBox", "MhtmlBox", "LinksBox", "EmailsBox", "HelpBox"});
        dialog.show();
        const QString out = scope.Folder.path() + QLatin1Char('/');
        for (const char *name : {"output.mhtml", "output.hhp", "links.csv", "emails.txt"})
            chooser->answer(out + QLatin1String(name));
        pressOk(&dialog);
        QVERIFY2(scope.Ui->Messages.isEmpty(), qPrintable(scope.Ui->Messages.join(QLatin1Char('\n'))));
        QStringList captions;
        for (const ScriptedChooser::Box &box : chooser->Boxes)
            captions.append(box.Caption);
        QCOMPARE(captions, QStringList({Strings::SaveMHTML, Strings::SaveCHM, Strings::SaveLinks, Strings::SaveEmails}));
        QCOMPARE(chooser->Boxes.at(0).Request.FileName, QStringLiteral("output.mhtml"));
        QCOMPARE(chooser->Boxes.at(1).Request.DefaultSuffix, QStringLiteral("hhp"));
        for (const char *name : {"output.mhtml", "output.hhp", "links.csv", "emails.txt"})
            QVERIFY2(QFile::exists(out + QLatin1String(name)), name);
        // The help project is offered to the desktop as it is written.
        QCOMPARE(opener.opened(), (QStringList{out + QStringLiteral("output.hhp"), QDir(save).absolutePath()}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    // A failed export shows its error and stops: no later box, no folder.
    void unwritableTargetStopsTheActions()
    {
        UiControllerScope scope;
        ChooserScope chooser;
        OpenerScope opener;
        std::unique_ptr<TSProject> project = makeProject(QStringLiteral("Nntp"), true, QStringLiteral("NE"),
                                                         scope.Folder.path());
        TfoNntpTerminate dialog;
        dialog.SetProject(project.get());
        dialog.show();
        chooser->answer(scope.Folder.filePath(QStringLiteral("missing/folder/links.txt")));
        chooser->answer(scope.Folder.filePath(QStringLiteral("emails.txt")));
        pressOk(&dialog);
        QCOMPARE(scope.Ui->Messages.size(), 1);
        QVERIFY(!scope.Ui->Messages.first().isEmpty());
        QCOMPARE(chooser->Boxes.size(), 1);
        QVERIFY(opener.opened().isEmpty());
        QVERIFY(dialog.isVisible());
    }

    // The folder is opened only when it is one; otherwise the message names
    // it and the dialog stays.
    void openFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("opened");
        for (const char *kind : {"Web", "Ftp", "Nntp"}) {
            QTest::addRow("%s, a folder", kind) << kind << "folder" << true;
            QTest::addRow("%s, a file", kind) << kind << "file" << false;
            QTest::addRow("%s, missing", kind) << kind << "missing" << false;
        }
    }
    void openFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, target);
        QFETCH(bool, opened);
        UiControllerScope scope;
        ChooserScope chooser;
        OpenerScope opener;
        const QString path = scope.Folder.filePath(target);
        if (target == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        if (target == QLatin1String("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        std::unique_ptr<TSProject> project = makeProject(kind, true, QString(), path);
        std::unique_ptr<TfoTerminate> dialog = TfoTerminate::Create(kind);
        dialog->SetProject(project.get());
        setBoxes(dialog.get(), {QStringLiteral("OpenBox")});
        dialog->show();
        pressOk(dialog.get());
        QVERIFY(chooser->Boxes.isEmpty());
        if (opened) {
            QCOMPARE(opener.opened(), QStringList{QDir(path).absolutePath()});
            QVERIFY(scope.Ui->Messages.isEmpty());
            QVERIFY(!dialog->isVisible());
        } else {
            QVERIFY(opener.opened().isEmpty());
            QCOMPARE(scope.Ui->Messages,
                     QStringList{Strings::fillPlaceholder(Strings::OpenFolderFailed, u"%path%", path)});
            QVERIFY(dialog->isVisible());
        }
    }

    void cancelRunsNothing()
    {
        UiControllerScope scope;
        ChooserScope chooser;
        OpenerScope opener;
        std::unique_ptr<TSProject> project = makeProject(QStringLiteral("Ftp"), true, QStringLiteral("F"),
                                                         scope.Folder.path());
        TfoFtpTerminate dialog;
        dialog.SetProject(project.get());
        setBoxes(&dialog, {QStringLiteral("OpenBox"), QStringLiteral("ExportBox")});
        dialog.show();
        dialog.findChild<QPushButton *>(QStringLiteral("CancelButton"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(chooser->Boxes.isEmpty());
        QVERIFY(opener.opened().isEmpty());
    }

    // The FTP listing goes to the form its extension names.
    void ftpListingExport()
    {
        UiControllerScope scope;
        ChooserScope chooser;
        std::unique_ptr<TSProject> project = makeProject(QStringLiteral("Ftp"), false, QStringLiteral("F"),
                                                         scope.Folder.path());
        TfoFtpTerminate dialog;
        dialog.SetProject(project.get());
        dialog.show();
        const QString file = scope.Folder.filePath(QStringLiteral("files.csv"));
        chooser->answer(file);
        pressOk(&dialog);
        QVERIFY(QFile::exists(file));
        QCOMPARE(chooser->Boxes.at(0).Caption, Strings::SaveExportList);
        QCOMPARE(chooser->Boxes.at(0).Request.FileName, QStringLiteral("files"));
        QCOMPARE(chooser->Boxes.at(0).Request.Filters.size(), 3);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The core's call opens the dialog of the project's kind, parentless
    // and modal; with WebNoDialog on, a completed project opens none.
    void wiring()
    {
        UiControllerScope scope;
        DialogWatcher watcher;
        for (const char *kind : {"Web", "Ftp", "Nntp"}) {
            std::unique_ptr<TSProject> project = makeProject(QLatin1String(kind), false, QString(), QString());
            Sucker->Windows->showProjectTerminate(project.get());
            QVERIFY(!project->Analysing());
        }
        QCOMPARE(watcher.Seen, QStringList({"TfoProjectTerminate", "TfoFtpTerminate", "TfoNntpTerminate"}));
        QVERIFY(watcher.Parentless);

        Sucker->Options->SetBool(optWebNoDialog, true);
        // The controller frees a closed project: it goes to its spool.
        TSProject *project = makeProject(QStringLiteral("Web"), false, QString(), QString()).release();
        project->SetStatus(psCompleted);
        QCOMPARE(project->Status, quint8(psCompleted));
        QCOMPARE(watcher.Seen.size(), 3);

        Sucker->Options->SetBool(optWebNoDialog, false);
        project = makeProject(QStringLiteral("Ftp"), false, QString(), QString()).release();
        project->SetStatus(psCompleted);
        QCOMPARE(watcher.Seen.size(), 4);
        QCOMPARE(watcher.Seen.last(), QStringLiteral("TfoFtpTerminate"));
        QCOMPARE(scope.Ui->Raised, 1);
    }
};

QTEST_MAIN(TestProjectTerminate)
#include "tst_projectterminate.moc"
