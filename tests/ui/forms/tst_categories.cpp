#include "common/scriptedchooser.h"
#include "common/uiwindowsscope.h"
#include "core/engine/history.h"
#include "core/engine/historycats.h"
#include "core/strings.h"
#include "ui/controls/fileedit.h"
#include "ui/forms/categories.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QImage>
#include <QTest>

namespace {

template<class T>
T *child(const QWidget &window, const char *name)
{
    return window.findChild<T *>(QLatin1String(name));
}

// A controller holding the categories "Images" (1), "Music" (2) and
// "Programs" (3), its id counter back at 1 as after a restart.
class Rig
{
public:
    Rig()
    {
        const char *names[] = {"Images", "Music", "Programs"};
        for (int i = 0; i < 3; ++i) {
            TSHistoryCategory *category = Sucker->HistoryCats->Add();
            category->Id = i + 1;
            category->Name = QLatin1String(names[i]);
            category->Extensions = QStringLiteral(".x%1").arg(i);
        }
        Sucker->NextId = 1;
    }

    QStringList names() const
    {
        QStringList result;
        for (int i = 0; i < Sucker->HistoryCats->Count(); ++i)
            result.append(Sucker->HistoryCats->GetItem(i)->Name);
        return result;
    }
    QList<qint32> ids() const
    {
        QList<qint32> result;
        for (int i = 0; i < Sucker->HistoryCats->Count(); ++i)
            result.append(Sucker->HistoryCats->GetItem(i)->Id);
        return result;
    }
    void add(TfoCategories &dialog, const QString &name)
    {
        Chooser->answer(name);
        child<QPushButton>(dialog, "AddButton")->click();
    }

    UiControllerScope Scope;
    ChooserScope Chooser;
};

} // namespace

class TestCategories : public QObject
{
    Q_OBJECT

private slots:
    void opensWithCopiesOfTheCategories()
    {
        Rig rig;
        TfoCategories dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Edit Categories"));
        QCOMPARE(dialog.CategoryCount(), 3);
        QCOMPARE(child<QListWidget>(dialog, "ListBox1")->item(2)->text(), QStringLiteral("Programs"));
        QCOMPARE(dialog.Category(1)->Id, 2);
        QVERIFY(dialog.Category(1) != Sucker->HistoryCats->GetItem(1));
        QVERIFY(!child<QGroupBox>(dialog, "EditGroup")->isEnabled());
        child<QListWidget>(dialog, "ListBox1")->setCurrentRow(1);
        QCOMPARE(child<QLineEdit>(dialog, "Edit1")->text(), QStringLiteral("Music"));
        QCOMPARE(child<QLineEdit>(dialog, "Edit2")->text(), QStringLiteral(".x1"));
    }

    void emptyNameAddsNothing_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << true << "";
        QTest::newRow("blanks") << true << "   ";
        QTest::newRow("cancelled") << false << "Video";
    }
    void emptyNameAddsNothing()
    {
        QFETCH(bool, accepted);
        QFETCH(QString, name);
        Rig rig;
        TfoCategories dialog;
        if (accepted)
            rig.Chooser->answer(name);
        else
            rig.Chooser->cancel();
        child<QPushButton>(dialog, "AddButton")->click();
        QCOMPARE(dialog.CategoryCount(), 3);
        QCOMPARE(rig.Chooser->Boxes.size(), 1);
        QCOMPARE(rig.Chooser->Boxes.first().Kind, QStringLiteral("input"));
        QCOMPARE(rig.Chooser->Boxes.first().Caption, Strings::CatNameTitle);
        QCOMPARE(rig.Chooser->Boxes.first().Prompt, Strings::CatNameText);
    }

    // A new category is selected with the placeholder extensions, and takes
    // an id no stored category holds although the counter restarted.
    void newCategoryTakesAFreshId()
    {
        Rig rig;
        TfoCategories dialog;
        rig.add(dialog, QStringLiteral("Video"));
        rig.add(dialog, QStringLiteral("Books"));
        QCOMPARE(dialog.CategoryCount(), 5);
        QCOMPARE(child<QListWidget>(dialog, "ListBox1")->currentRow(), 4);
        QCOMPARE(child<QLineEdit>(dialog, "Edit1")->text(), QStringLiteral("Books"));
        QCOMPARE(child<QLineEdit>(dialog, "Edit2")->text(), QStringLiteral(".abc,.def,.ghi"));
        const qint32 video = dialog.Category(3)->Id;
        const qint32 books = dialog.Category(4)->Id;
        QVERIFY(video >= 4);
        QVERIFY(books >= 4 && books != video);

        child<QPushButton>(dialog, "OkButton")->click();
        QCOMPARE(rig.names(), QStringList({"Images", "Music", "Programs", "Video", "Books"}));
        QCOMPARE(rig.ids(), QList<qint32>({1, 2, 3, video, books}));
        QCOMPARE(Sucker->HistoryCats->GetItem(0)->Extensions, QStringLiteral(".x0"));
        QCOMPARE(Sucker->HistoryCats->GetItem(4)->Extensions, QStringLiteral(".abc,.def,.ghi"));
    }

    // Removing a category and adding one of the same name gives two ids:
    // the old one is deleted, its history items go to category 0, and the
    // new one is appended.
    void removeAndAddAgain()
    {
        Rig rig;
        TSHistoryItem *item = Sucker->History->Add();
        item->Cat = 2;
        TSHistoryItem *other = Sucker->History->Add();
        other->Cat = 3;
        TfoCategories dialog;
        child<QListWidget>(dialog, "ListBox1")->setCurrentRow(1);
        child<QPushButton>(dialog, "RemoveButton")->click();
        QCOMPARE(dialog.RemovedIds(), QList<qint32>{2});
        rig.add(dialog, QStringLiteral("Music"));
        const qint32 fresh = dialog.Category(2)->Id;
        QVERIFY(fresh != 2);
        QCOMPARE(rig.ids(), QList<qint32>({1, 2, 3}));  // nothing yet

        child<QPushButton>(dialog, "OkButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(rig.names(), QStringList({"Images", "Programs", "Music"}));
        QCOMPARE(rig.ids(), QList<qint32>({1, 3, fresh}));
        QCOMPARE(item->Cat, 0);
        QCOMPARE(other->Cat, 3);
    }

    void editsReachTheCategoriesOnlyOnOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("ok") << true;
        QTest::newRow("cancel") << false;
    }
    void editsReachTheCategoriesOnlyOnOk()
    {
        QFETCH(bool, ok);
        Rig rig;
        const QString folder = rig.Scope.Folder.filePath(QStringLiteral("music"));
        QVERIFY(QDir().mkpath(folder));
        TfoCategories dialog;
        child<QListWidget>(dialog, "ListBox1")->setCurrentRow(1);
        child<QCheckBox>(dialog, "AutoCheck")->setChecked(true);
        child<QLineEdit>(dialog, "Edit2")->setText(QStringLiteral(".mp3,.ogg"));
        rig.Chooser->answer(folder);
        QVERIFY(child<FileEdit>(dialog, "BUDirectoryBox1")->browse());
        rig.add(dialog, QStringLiteral("Video"));
        child<QListWidget>(dialog, "ListBox1")->setCurrentRow(0);
        child<QPushButton>(dialog, "RemoveButton")->click();
        QCOMPARE(dialog.Category(0)->Extensions, QStringLiteral(".mp3,.ogg"));

        (ok ? child<QPushButton>(dialog, "OkButton") : child<QPushButton>(dialog, "CancelButton"))->click();
        const TSHistoryCategory *music = Sucker->HistoryCats->FindById(2);
        QVERIFY(music);
        if (ok) {
            QCOMPARE(rig.names(), QStringList({"Music", "Programs", "Video"}));
            QVERIFY(music->Auto);
            QCOMPARE(music->Extensions, QStringLiteral(".mp3,.ogg"));
            QCOMPARE(music->GetDir(), folder + QLatin1Char('/'));
        } else {
            QCOMPARE(rig.names(), QStringList({"Images", "Music", "Programs"}));
            QVERIFY(!music->Auto);
            QCOMPARE(music->Extensions, QStringLiteral(".x1"));
            QVERIFY(music->Dir.isEmpty());
        }
    }

    // An icon picked in the program's "Icons" folder keeps its full path and
    // shows at once; an icon file that is gone shows nothing.
    void iconsAndPreviews()
    {
        Rig rig;
        const QString icons = rig.Scope.Folder.filePath(QStringLiteral("Icons"));
        QVERIFY(QDir().mkpath(icons));
        const QString icon = icons + QStringLiteral("/music.png");
        QImage picture(16, 16, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(icon));
        Sucker->HistoryCats->GetItem(2)->Small = QStringLiteral("gone.png");
        Sucker->HistoryCats->GetItem(2)->Large = rig.Scope.Folder.filePath(QStringLiteral("missing.png"));

        TfoCategories dialog;
        child<QListWidget>(dialog, "ListBox1")->setCurrentRow(1);
        QVERIFY(child<QLabel>(dialog, "Image1")->pixmap().isNull());
        rig.Chooser->answer(icon);
        QVERIFY(child<FileEdit>(dialog, "BUImageBox1")->browse());
        QVERIFY(!child<QLabel>(dialog, "Image1")->pixmap().isNull());
        QCOMPARE(dialog.Category(1)->Small, icon);

        child<QListWidget>(dialog, "ListBox1")->setCurrentRow(2);
        QCOMPARE(child<FileEdit>(dialog, "BUImageBox1")->text(), icons + QStringLiteral("/gone.png"));
        QVERIFY(child<QLabel>(dialog, "Image1")->pixmap().isNull());
        QVERIFY(child<QLabel>(dialog, "Image2")->pixmap().isNull());

        child<QListWidget>(dialog, "ListBox1")->setCurrentRow(1);
        QVERIFY(!child<QLabel>(dialog, "Image1")->pixmap().isNull());
        child<QPushButton>(dialog, "OkButton")->click();
        QCOMPARE(Sucker->HistoryCats->FindById(2)->Small, icon);
        QCOMPARE(Sucker->HistoryCats->FindById(2)->GetSmallIcon(), icon);
    }

    void helpKeyPlaysItsPage()
    {
        Rig rig;
        TfoCategories dialog;
        auto *help = dialog.findChild<QAction *>(QStringLiteral("actHelp"));
        QVERIFY(help);
        rig.Scope.addHelpScript(QStringLiteral("Main_Categories"));
        help->trigger();
        QCOMPARE(rig.Scope.Ui->Played, QStringList{"Main_Categories"});
    }
};

QTEST_MAIN(TestCategories)
#include "tst_categories.moc"
