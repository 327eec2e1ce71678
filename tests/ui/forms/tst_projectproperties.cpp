#include "base/datecodec.h"
#include "contract/notifier.h"
#include "common/openerscope.h"
#include "common/controllerscope.h"
#include "common/scriptedchooser.h"
#include "common/uiwindowsscope.h"
#include "core/engine/hemail.h"
#include "core/engine/history.h"
#include "core/engine/hnewslinks.h"
#include "core/engine/pftp.h"
#include "core/engine/pnntp.h"
#include "core/engine/projects.h"
#include "core/engine/pweb.h"
#include "core/engine/queue.h"
#include "core/engine/startpoint.h"
#include "core/strings.h"
#include "ui/forms/projectproperties.h"
#include "ui_joblimits.h"
#include "ui_projectproperties.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

namespace {

QStringList nodes(const TfoProjectProperties *window)
{
    QStringList names;
    for (int i = 0; i < window->ui->MenuView->topLevelItemCount(); ++i)
        names.append(window->ui->MenuView->topLevelItem(i)->text(0));
    return names;
}

QStringList rows(const QTreeWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts.append(list->topLevelItem(i)->text(0));
    return texts;
}

void addHistory(TSProject *project, int count)
{
    for (int i = 0; i < count; ++i) {
        TSHistoryItem *item = project->History->Add();
        item->SetUrl(QStringLiteral("http://example.com/file%1.zip").arg(i));
        item->Size = 2048 + i;
        item->Filename = QStringLiteral("/downloads/file%1.zip").arg(i);
        item->Date = QDateTime(QDate(2024, 3, 1), QTime(10, 0));
    }
}

void queue(TSProject *project, const QString &url)
{
    project->Queue->AddNew()->SetUrl(url);
}

} // namespace

class TestProjectProperties : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void nodeSets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("emails");
        QTest::addColumn<bool>("links");
        QTest::addColumn<bool>("startPoint");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("loginEnabled");
        const QStringList base{Strings::PropGeneral, Strings::PropFilters, Strings::PropOptions};
        const QStringList lists = base + QStringList{Strings::PropDownloaded, Strings::PropQueue};
        QTest::newRow("web without e-mails") << "Web" << false << false << true << lists << true;
        QTest::newRow("web with e-mails") << "Web" << true << false << true << lists + QStringList{Strings::PropEmails}
                                          << true;
        QTest::newRow("news with both") << "Nntp" << true << true << true
                                        << base + QStringList{Strings::PropEmails, Strings::PropLinks} << false;
        QTest::newRow("ftp") << "Ftp" << false << false << true << lists << true;
        QTest::newRow("no start point") << "Web" << false << false << false << lists << true;
    }
    void nodeSets()
    {
        QFETCH(QString, kind);
        QFETCH(bool, emails);
        QFETCH(bool, links);
        QFETCH(bool, startPoint);
        ControllerScope scope;
        std::unique_ptr<TSProject> project = TSProject::Create(kind);
        if (emails)
            project->AddEmailHandler();
        if (links)
            project->AddNewsLinksHandler();
        if (startPoint) {
            if (kind == QLatin1String("Web"))
                project->StartPoints->AddWeb()->Address = QStringLiteral("http://example.com/");
            else if (kind == QLatin1String("Ftp"))
                project->StartPoints->AddFtp()->Address = QStringLiteral("ftp://example.com/");
            else
                project->StartPoints->AddNntp()->Address = QStringLiteral("news://n/alt.a");
        }
        TfoProjectProperties window;
        window.SetProject(project.get());
        QTEST(nodes(&window), "expected");
        QCOMPARE(window.ui->StartGroup->isVisibleTo(&window), startPoint);
        QTEST(window.ui->LoginEdit->isEnabled(), "loginEnabled");
        QCOMPARE(window.ui->AcceptEdit->isEnabled(), window.ui->LoginEdit->isEnabled());
        QCOMPARE(window.ui->CyclicCheck->isEnabled(), kind == QLatin1String("Nntp"));
        QCOMPARE(window.ui->ConfirmCheck->isEnabled(), kind == QLatin1String("Web"));
        if (startPoint) {
            QCOMPARE(window.ui->MaskEdit->isVisibleTo(&window), kind == QLatin1String("Web"));
            QCOMPARE(window.ui->LevelValue->isVisibleTo(&window), kind != QLatin1String("Nntp"));
        }
        // Each node shows its own page.
        window.ui->MenuView->setCurrentItem(window.ui->MenuView->topLevelItem(1));
        QCOMPARE(window.ui->Pages->currentWidget()->objectName(), QStringLiteral("Filters"));
    }

    // OK writes only what changed, sizes in 64 bits.
    void values()
    {
        ControllerScope scope;
        auto *project = static_cast<TPWeb *>(scope->Projects->AddWeb());
        TWStartPoint *start = project->StartPoints->AddWeb();
        start->Level = 4;
        start->Mask = QStringLiteral("*.html");
        project->MinFileSize = 1500;
        project->MaxSize = 5000000;
        project->MinDate = 10.0;
        project->MaxDate = DateCodec::toDays(QDateTime(QDate(2022, 1, 2), QTime(0, 0)));
        project->Wait = 3;
        project->Username = QStringLiteral("me");

        QPointer<TfoProjectProperties> window = TfoProjectProperties::ShowProperties(project);
        QCOMPARE(window->ui->Limits->ui->MinSizeValue->value(), 1);
        QVERIFY(window->ui->Limits->ui->MinSizeCheck->isChecked());
        QVERIFY(!window->ui->Limits->ui->AfterCheck->isChecked());
        QVERIFY(window->ui->Limits->ui->BeforeCheck->isChecked());
        QCOMPARE(window->ui->Limits->ui->BeforeDate->date(), QDate(2022, 1, 2));
        QVERIFY(window->ui->WaitCheck->isChecked());
        QCOMPARE(window->ui->WaitValue->value(), 3);
        QCOMPARE(window->ui->LevelValue->value(), 4);
        window->OkButtonClick();
        QCOMPARE(project->MinFileSize, qint64(1500));
        QCOMPARE(project->MaxSize, qint64(5000000));
        QCOMPARE(project->MinDate, 10.0);
        QCOMPARE(start->Level, 4);
        QCOMPARE(project->Wait, 3);
        QTRY_VERIFY(!window);

        window = TfoProjectProperties::ShowProperties(project);
        window->ui->Limits->ui->MinSizeValue->setValue(2);
        window->ui->Limits->ui->TotalValue->setValue(10000000);
        window->ui->AcceptEdit->setText(QStringLiteral(".zip,.EXE"));
        window->ui->Limits->ui->AfterCheck->setChecked(true);
        window->ui->Limits->ui->AfterDate->setDate(QDate(2021, 6, 1));
        window->ui->WaitCheck->setChecked(false);
        window->ui->LevelInValue->setValue(2);
        window->ui->LoginEdit->setText(QStringLiteral("you"));
        window->OkButtonClick();
        QCOMPARE(project->MinFileSize, qint64(2048));
        QCOMPARE(project->MaxSize, qint64(10000000) * 1024);
        QCOMPARE(project->AcceptFormats, (QStringList{".zip", ".EXE"}));
        QCOMPARE(DateCodec::fromDays(project->MinDate).date(), QDate(2021, 6, 1));
        QCOMPARE(project->Wait, 0);
        QCOMPARE(start->LevelIn, 2);
        QCOMPARE(start->Level, 4);
        QCOMPARE(project->Username, QStringLiteral("you"));
        QTRY_VERIFY(!window);

        // Cancel writes nothing.
        window = TfoProjectProperties::ShowProperties(project);
        window->ui->Limits->ui->MinSizeValue->setValue(7);
        window->CancelButtonClick();
        QCOMPARE(project->MinFileSize, qint64(2048));
        QTRY_VERIFY(!window);
    }

    void searches_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("600, empty filter") << 600 << "" << 500 << QStringList{Strings::PropLimitItems};
        QTest::newRow("exactly 500") << 500 << "" << 500 << QStringList{};
        QTest::newRow("filter, any case") << 600 << " FILE59 " << 11 << QStringList{};
        QTest::newRow("nothing found") << 10 << "nothing" << 0 << QStringList{Strings::PropLimitNoItem};
    }
    void searches()
    {
        QFETCH(int, count);
        QFETCH(QString, filter);
        ControllerScope scope;
        TSProject *project = scope->Projects->AddWeb();
        addHistory(project, count);
        QPointer<TfoProjectProperties> window = TfoProjectProperties::ShowProperties(project);
        window->ui->SearchDownText->setText(filter);
        window->ui->SearchDownButton->click();
        QTEST(window->ui->DownList->topLevelItemCount(), "rows");
        QTEST(scope.Windows->Messages, "messages");
        QVERIFY(window->ui->SearchDownButton->isEnabled());
        if (window->ui->DownList->topLevelItemCount() > 0) {
            // Newest first; the first row is selected and detailed.
            const QString newest = filter.isEmpty() ? QStringLiteral("http://example.com/file%1.zip").arg(count - 1)
                                                    : QStringLiteral("http://example.com/file599.zip");
            QCOMPARE(window->ui->DownList->topLevelItem(0)->text(0), newest);
            QCOMPARE(window->ui->DownUrl->text(), newest);
            QVERIFY(window->ui->DownSize->text().endsWith(QStringLiteral(" (%1)").arg(2048 + count - 1)));
            QVERIFY(!window->ui->DownDate->text().isEmpty());
            QVERIFY(window->ui->DownFilename->text().startsWith(QStringLiteral("/downloads/")));
        } else {
            QCOMPARE(window->ui->DownUrl->text(), QString());
        }
        // Enter in the search text searches again, elsewhere it is OK.
        window->show();
        QApplication::setActiveWindow(window);
        window->ui->MenuView->setCurrentItem(window->ui->MenuView->topLevelItem(3));
        window->ui->SearchDownText->setFocus();
        QTRY_VERIFY(window->ui->SearchDownText->hasFocus());
        scope.Windows->Messages.clear();
        QTest::keyClick(window->ui->SearchDownText, Qt::Key_Return);
        QTEST(scope.Windows->Messages, "messages");
        QVERIFY(window->isVisible());
        window->ui->MenuView->setFocus();
        QTest::keyClick(window->ui->MenuView, Qt::Key_Return);
        QTRY_VERIFY(!window);
    }

    void queueDeletion()
    {
        ControllerScope scope;
        TSProject *project = scope->Projects->AddWeb();
        for (const char *url : {"http://a.example/1", "http://a.example/2", "http://a.example/3"})
            queue(project, QString::fromLatin1(url));
        project->TotalFiles = 3;
        QPointer<TfoProjectProperties> window = TfoProjectProperties::ShowProperties(project);
        window->ui->SearchQButton->click();
        QCOMPARE(rows(window->ui->QueueList),
                 (QStringList{"http://a.example/3", "http://a.example/2", "http://a.example/1"}));
        QVERIFY(!window->ui->DeleteQButton->isEnabled());
        // The second address left the queue meanwhile.
        QVERIFY(project->Queue->Remove(QStringLiteral("http://a.example/2")));
        window->ui->QueueList->topLevelItem(0)->setSelected(true);
        window->ui->QueueList->topLevelItem(1)->setSelected(true);
        QVERIFY(window->ui->DeleteQButton->isEnabled());
        window->ui->DeleteQButton->click();
        QCOMPARE(rows(window->ui->QueueList), QStringList{"http://a.example/1"});
        QCOMPARE(project->TotalFiles, 2);
        QCOMPARE(project->Queue->Count(), 1);
        QVERIFY(!window->ui->DeleteQButton->isEnabled());
    }

    void openingRows_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("opened");
        QTest::newRow("http") << "http://example.com/a.zip" << "http://example.com/a.zip";
        QTest::newRow("https") << "https://example.com/" << "https://example.com/";
        QTest::newRow("ftp") << "ftp://ftp.example.com/pub/" << "ftp://ftp.example.com/pub/";
        QTest::newRow("bare e-mail") << "someone@example.com" << "mailto:someone@example.com";
        QTest::newRow("mailto") << "mailto:someone@example.com" << "mailto:someone@example.com";
        QTest::newRow("file url") << "file:///etc/passwd" << "";
        QTest::newRow("local path") << "/bin/sh" << "";
        QTest::newRow("javascript") << "javascript:alert(1)" << "";
        QTest::newRow("other scheme") << "smb://host/share" << "";
    }
    void openingRows()
    {
        QFETCH(QString, text);
        QFETCH(QString, opened);
        UiControllerScope scope;
        OpenerScope opener;
        const bool accepted = TfoProjectProperties::OpenRowText(text);
        QCOMPARE(accepted, !opened.isEmpty());
        if (opened.isEmpty())
            QVERIFY(opener.Backend.Opened.isEmpty());
        else
            QCOMPARE(opener.Backend.Opened, QList<QUrl>{QUrl(opened)});
        // Nothing to open it with: the user is told, as everywhere else.
        opener.Backend.NoProgram = true;
        TfoProjectProperties::OpenRowText(text);
        QCOMPARE(scope.Ui->Messages.size(), opened.isEmpty() ? 0 : 1);
    }

    void exports()
    {
        ControllerScope scope;
        ChooserScope chooser;
        TSProject *project = scope->Projects->AddNntp();
        auto *emails = static_cast<TSHEmail *>(project->AddEmailHandler());
        emails->AddAddress(QStringLiteral("one@example.com"), QStringLiteral("news://n/1"));
        emails->AddAddress(QStringLiteral("two@example.org"), QStringLiteral("news://n/2"));
        QPointer<TfoProjectProperties> window = TfoProjectProperties::ShowProperties(project);
        window->ui->MenuView->setCurrentItem(window->ui->MenuView->topLevelItem(3));
        QCOMPARE(window->ui->Pages->currentWidget()->objectName(), QStringLiteral("Emails"));
        window->ui->SearchEButton->click();
        QCOMPARE(rows(window->ui->EmailList), (QStringList{"two@example.org", "one@example.com"}));

        const QString selection = scope.Folder.filePath(QStringLiteral("some.txt"));
        const QString all = scope.Folder.filePath(QStringLiteral("all.csv"));
        window->ui->SearchEText->setText(QStringLiteral("example.org"));
        chooser->answer(selection);
        window->Selection1Click();
        chooser->answer(all);
        window->CompleteList1Click();
        QFile some(selection);
        QVERIFY(some.open(QIODevice::ReadOnly));
        const QByteArray someText = some.readAll();
        QVERIFY(someText.contains("two@example.org"));
        QVERIFY(!someText.contains("one@example.com"));
        QFile whole(all);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QVERIFY(whole.readAll().contains("one@example.com"));
        QVERIFY(scope.Windows->Messages.isEmpty());
        QCOMPARE(chooser->Boxes.at(0).Request.DefaultSuffix, QStringLiteral("txt"));

        // A target that cannot be written shows why.
        chooser->answer(scope.Folder.filePath(QStringLiteral("no/such/folder/x.txt")));
        window->CompleteList1Click();
        QCOMPARE(scope.Windows->Messages.size(), 1);
        QVERIFY(!scope.Windows->Messages.first().isEmpty());
    }

    void lifetime()
    {
        ControllerScope scope;
        TSProject *project = scope->Projects->AddWeb();
        TSProject *other = scope->Projects->AddFtp();
        QPointer<TfoProjectProperties> first = TfoProjectProperties::ShowProperties(project);
        QCOMPARE(TfoProjectProperties::ShowProperties(project), first.data());
        QPointer<TfoProjectProperties> second = TfoProjectProperties::ShowProperties(other);
        QVERIFY(second != first);
        QCOMPARE(TfoProjectProperties::Find(project), first.data());

        // The project closes: its window goes, the other stays.
        TfoProjectProperties::ProjectRemoved(project);
        QTRY_VERIFY(!first);
        QVERIFY(second);
        QVERIFY(!TfoProjectProperties::Find(project));

        // A project freed under its open window takes the window along.
        scope->Projects->Remove(other->Id);
        delete other;
        QTRY_VERIFY(!second);

        // F1 plays the window's script.
        const QString scripts = scope.Folder.filePath(QStringLiteral("Mentorix/English"));
        QVERIFY(QDir().mkpath(scripts));
        QFile script(scripts + QStringLiteral("/Main_ProjectProp.xml"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        QPointer<TfoProjectProperties> again = TfoProjectProperties::ShowProperties(project);
        again->actHelpExecute();
        QCOMPARE(scope.Windows->Played.size(), 1);
        QVERIFY(scope.Windows->Played.first().contains(QStringLiteral("Main_ProjectProp")));
        delete again.data();
    }

    // A project read from its file lists the downloads of its run that
    // failed, each with its reason, on a page of its own after the others;
    // one that never failed has no such page (nodeSets).
    void failedPage()
    {
        ControllerScope scope;
        const QString file = scope.Folder.filePath(QStringLiteral("failing.spf"));
        {
            TPWeb written;
            written.Name = QStringLiteral("failing");
            written.AddEmailHandler();
            const std::pair<const char *, const char *> outcomes[] = {
                {"http://example.com/good.gif", ""},
                {"http://example.com/missing.gif", "the server answered 404"},
                {"http://user:secret@example.com/quiet.gif", ""},
            };
            for (const auto &[url, reason] : outcomes) {
                TSHistoryItem *item = written.History->Add();
                item->SetUrl(QString::fromLatin1(url));
                item->Status = url == outcomes[0].first ? dsDone : dsFailed;
                item->Reason = QString::fromLatin1(reason);
            }
            QString error;
            QVERIFY2(written.SaveToFile(file, &error), qPrintable(error));
        }
        const std::unique_ptr<TSProject> project = TSProject::LoadFromFile(file);
        QVERIFY(project);
        TfoProjectProperties window;
        window.SetProject(project.get());
        QCOMPARE(nodes(&window), (QStringList{Strings::PropGeneral, Strings::PropFilters, Strings::PropOptions,
                                              Strings::PropDownloaded, Strings::PropQueue, Strings::PropEmails,
                                              Strings::PropFailed}));
        window.ui->MenuView->setCurrentItem(window.ui->MenuView->topLevelItem(6));
        QCOMPARE(window.ui->Pages->currentWidget(), window.ui->Failed);
        QVERIFY(window.ui->FailedText->text().contains(QStringLiteral(": 2.")));
        QStringList listed;
        for (int i = 0; i < window.ui->FailedList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = window.ui->FailedList->topLevelItem(i);
            listed << row->text(0) + QStringLiteral(" | ") + row->text(1);
        }
        // Logins stay out of the window.
        QCOMPARE(listed, (QStringList{QStringLiteral("http://example.com/missing.gif | the server answered 404"),
                                      QStringLiteral("http://example.com/quiet.gif | ") + Strings::PrjFailedNoReason}));
        // The selected row's address and reason whole, below the list.
        QCOMPARE(window.ui->FailedDetails->text(),
                 QStringLiteral("http://example.com/missing.gif\nthe server answered 404"));
    }

    void picture()
    {
        const QString folder = qEnvironmentVariable("SIVANO_GRAB_DIR");
        if (folder.isEmpty())
            QSKIP("set SIVANO_GRAB_DIR to keep pictures of the pages");
        ControllerScope scope;
        TSProject *project = scope->Projects->AddWeb();
        project->StartPoints->AddWeb()->Address = QStringLiteral("http://www.example.com/");
        project->Name = QStringLiteral("example");
        addHistory(project, 20);
        QPointer<TfoProjectProperties> window = TfoProjectProperties::ShowProperties(project);
        QVERIFY(window->grab().save(QDir(folder).filePath(QStringLiteral("props-general.png"))));
        window->ui->MenuView->setCurrentItem(window->ui->MenuView->topLevelItem(1));
        QVERIFY(window->grab().save(QDir(folder).filePath(QStringLiteral("props-filters.png"))));
        window->ui->MenuView->setCurrentItem(window->ui->MenuView->topLevelItem(3));
        window->ui->SearchDownButton->click();
        QVERIFY(window->grab().save(QDir(folder).filePath(QStringLiteral("props-downloaded.png"))));
        delete window.data();

        // A project with failures read again from its file.
        const QString file = scope.Folder.filePath(QStringLiteral("example.spf"));
        TSHistoryItem *failed = project->History->Add();
        failed->SetUrl(QStringLiteral("https://www.example.com/pictures/holiday-2024/beach-at-sunset-large.jpg"));
        failed->Status = dsFailed;
        failed->Reason = QStringLiteral("SSL peer certificate or SSH remote key was not OK");
        QVERIFY(project->SaveToFile(file));
        const std::unique_ptr<TSProject> reread = TSProject::LoadFromFile(file);
        QVERIFY(reread);
        window = TfoProjectProperties::ShowProperties(reread.get());
        window->ui->MenuView->setCurrentItem(window->ui->MenuView->topLevelItem(window->ui->MenuView->topLevelItemCount() - 1));
        QVERIFY(window->grab().save(QDir(folder).filePath(QStringLiteral("props-failed.png"))));
        delete window.data();
    }
};

QTEST_MAIN(TestProjectProperties)
#include "tst_projectproperties.moc"
