#include "common/controllerscope.h"
#include "common/fakedownload.h"
#include "core/downloadevents.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/downtraypopup.h"
#include "ui/forms/main.h"
#include "ui/forms/mainstatus.h"
#include "ui/forms/maxdownloads.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

// The main window over a controller, its status bar on a clock the test
// moves.
struct StatusRig
{
    StatusRig()
    {
        window.FormCreate();
        status()->Clock = [this] { return now; };
    }
    TMainStatus *status() const { return window.MainStatus(); }

    ControllerScope scope;
    TfoMain window;
    qint64 now = 1000000;
};

} // namespace

class TestMainStatus : public QObject
{
    Q_OBJECT

private slots:
    void counterText_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("high bit ignored") << qint64(1610612736) << qint64(131) << "1536 MB";
        QTest::newRow("gigabytes") << qint64(1610612736) << qint64(4) << "1 GB";
        QTest::newRow("megabytes") << qint64(1610612736) << qint64(3) << "1536 MB";
        QTest::newRow("kilobytes") << qint64(5000) << qint64(2) << "4 KB";
        QTest::newRow("bytes") << qint64(5000) << qint64(1) << "5000 B";
        QTest::newRow("unknown unit") << qint64(5000) << qint64(7) << "";
    }
    void counterText()
    {
        QFETCH(qint64, total);
        QFETCH(qint64, type);
        QFETCH(QString, text);
        ControllerScope scope;
        QCOMPARE(TMainStatus::CounterText(total, type), text);
    }

    void proportionalCounterUsesTheSpeedFormat()
    {
        ControllerScope scope;
        QCOMPARE(TMainStatus::CounterText(0, 0), scope->FormatSpeed(0));
        QCOMPARE(TMainStatus::CounterText(3 * 1048576, 128), scope->FormatSpeed(3 * 1048576));
    }

    void sizePanelWidth()
    {
        QCOMPARE(TMainStatus::SizePanelWidth(75), 90);
        QCOMPARE(TMainStatus::SizePanelWidth(80), 90);
        QCOMPARE(TMainStatus::SizePanelWidth(10), 60);
        QCOMPARE(TMainStatus::SizePanelWidth(0), 60);
    }

    // The speed and files panels show their whole text: they widen for a
    // text that needs it (a longer language here) and do not narrow again,
    // so the panels after them stay put.
    void speedAndFilesPanelsShowTheirText()
    {
        StatusRig rig;
        QLabel *speed = rig.window.findChild<QLabel *>(QStringLiteral("StatusSpeedPanel"));
        QLabel *files = rig.window.findChild<QLabel *>(QStringLiteral("StatusFilesPanel"));
        QVERIFY(speed && files);
        rig.status()->Refresh();
        QCOMPARE(speed->minimumWidth(), 90);
        QCOMPARE(files->minimumWidth(), 85);

        const QString savedSpeed = Strings::StatusSpeed;
        const QString savedFiles = Strings::StatusFiles;
        Strings::StatusSpeed = QStringLiteral("Vitesse de réception actuelle : %s");
        Strings::StatusFiles = QStringLiteral("Fichiers restant à télécharger : %d");
        rig.status()->Refresh();
        Strings::StatusSpeed = savedSpeed;
        Strings::StatusFiles = savedFiles;
        for (QLabel *panel : {speed, files})
            QVERIFY2(panel->minimumWidth() > panel->fontMetrics().horizontalAdvance(panel->text()),
                     qPrintable(panel->text()));
        const int wide = speed->minimumWidth();
        rig.status()->Refresh();
        QCOMPARE(speed->minimumWidth(), wide);
    }

    void trayHintSingularAndPlural()
    {
        const QString one = TMainStatus::TrayHintText(1, QStringLiteral("5 k"));
        QVERIFY2(one.startsWith(QStringLiteral("Sivano (Build ")), qPrintable(one));
        QVERIFY(one.endsWith(QStringLiteral("\r\nDownload: 1\r\nSpeed: 5 k")));
        QVERIFY(TMainStatus::TrayHintText(3, QStringLiteral("0 k")).endsWith(
            QStringLiteral("\r\nDownloads: 3\r\nSpeed: 0 k")));
    }

    void maxDownloads_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("other");  // the answer of "Other...", -1 cancel
        QTest::addColumn<qint64>("stored");
        QTest::newRow("Misc 3") << int(TMainStatus::kMisc) << 3 << -1 << qint64(3);
        QTest::newRow("HTTP 3") << int(TMainStatus::kHttp) << 3 << -1 << qint64(3);
        QTest::newRow("FTP 5") << int(TMainStatus::kFtp) << 5 << -1 << qint64(5);
        QTest::newRow("Other 20") << int(TMainStatus::kNntp) << 0 << 20 << qint64(20);
        QTest::newRow("Other cancelled") << int(TMainStatus::kHttp) << 0 << -1 << qint64(7);
        QTest::newRow("Other out of range") << int(TMainStatus::kHttp) << 0 << 21 << qint64(7);
    }
    void maxDownloads()
    {
        QFETCH(int, kind);
        QFETCH(int, item);
        QFETCH(int, other);
        QFETCH(qint64, stored);
        StatusRig rig;
        TOptions &o = *rig.scope->Options;
        o.SetMaxDownloadsHttp(7);
        o.SetMaxDownloadsNntp(7);
        o.SetInt(optMiscMaxDown, 7);
        rig.status()->AskOther = [other](qint64) {
            return other < 0 ? std::nullopt : std::optional<qint64>(other);
        };
        QMenu *menu = rig.status()->MaxMenu(TMainStatus::TKind(kind));
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions())
            chosen = a->data().toInt() == item ? a : chosen;
        QVERIFY(chosen);
        chosen->trigger();
        QCOMPARE(TMainStatus::MaxDownloads(TMainStatus::TKind(kind)), stored);
        if (kind == TMainStatus::kMisc)
            QCOMPARE(o.GetInt(optMiscMaxDown), stored);
        if (kind == TMainStatus::kHttp)
            QCOMPARE(o.GetSectionInt(QStringLiteral("DownHttp"), QStringLiteral("MaxDownloads"), 0), stored);
    }

    // "Other..." in its window: a number typed beyond 1..20 becomes the
    // nearest bound, never its first digits; letters are refused.
    void otherWindowTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");  // else OK is clicked without leaving the box
        QTest::addColumn<qint64>("stored");
        QTest::newRow("25, Enter") << "25" << true << qint64(20);
        QTest::newRow("25, OK") << "25" << false << qint64(20);
        QTest::newRow("250") << "250" << true << qint64(20);
        QTest::newRow("0") << "0" << false << qint64(1);
        QTest::newRow("in range") << "12" << false << qint64(12);
        QTest::newRow("letters refused") << "x9" << true << qint64(9);
    }
    void otherWindowTyping()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(qint64, stored);
        StatusRig rig;
        rig.scope->Options->SetMaxDownloadsHttp(7);
        bool answered = false;
        QTimer::singleShot(0, this, [&] {
            auto *window = qobject_cast<TfoMaxDownloads *>(QApplication::activeModalWidget());
            if (!window)
                return;
            QSpinBox *spin = window->DownSpin();
            QCOMPARE(spin->value(), 7);
            spin->selectAll();
            QTest::keyClicks(spin, typed);
            if (enter)
                QTest::keyClick(spin, Qt::Key_Return);
            else
                window->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            answered = !window->isVisible();
        });
        QMenu *menu = rig.status()->MaxMenu(TMainStatus::kHttp);
        for (QAction *a : menu->actions())
            if (a->isCheckable() && a->data().toInt() == 0)
                a->trigger();
        QVERIFY(answered);
        QCOMPARE(TMainStatus::MaxDownloads(TMainStatus::kHttp), stored);
    }

    void openingASubmenuChecksTheCurrentValue()
    {
        StatusRig rig;
        rig.scope->Options->SetMaxDownloadsNntp(8);
        rig.scope->Options->SetMaxDownloadsFtp(2);
        const auto checked = [&](TMainStatus::TKind kind) {
            QMenu *menu = rig.status()->MaxMenu(kind);
            emit menu->aboutToShow();
            for (QAction *a : menu->actions()) {
                if (a->isChecked())
                    return a->text();
            }
            return QString();
        };
        QCOMPARE(checked(TMainStatus::kNntp), QStringLiteral("Other..."));
        QCOMPARE(checked(TMainStatus::kFtp), QStringLiteral("2"));
    }

    void refreshRunsOnceASecond()
    {
        StatusRig rig;
        QLabel *speed = rig.status()->SpeedPanel();
        rig.status()->RefreshTick();
        QCOMPARE(speed->text(), Strings::formatText(Strings::StatusSpeed, {rig.scope->FormatSpeed(0)}));
        QVERIFY(rig.status()->FilesPanel()->text().startsWith(QStringLiteral("Files: 0")));
        speed->setText(QStringLiteral("-"));
        rig.now += 999;
        rig.status()->RefreshTick();
        QCOMPARE(speed->text(), QStringLiteral("-"));
        rig.now += 1;
        rig.status()->RefreshTick();
        QVERIFY(speed->text() != QStringLiteral("-"));
        // A clock that went back an hour does not stop the refresh.
        speed->setText(QStringLiteral("-"));
        rig.now -= 3600 * 1000;
        rig.status()->RefreshTick();
        QVERIFY(speed->text() != QStringLiteral("-"));
        // The controller's refresh event reaches it.
        speed->setText(QStringLiteral("-"));
        rig.now += 5000;
        rig.scope->Refresh();
        QVERIFY(speed->text() != QStringLiteral("-"));
    }

    void counterUnitItemsSetTheCounterType()
    {
        StatusRig rig;
        QMenu *counter = rig.status()->StatusPopup()->findChild<QMenu *>(QStringLiteral("mnuCounter"));
        QVERIFY(counter);
        for (QAction *a : counter->actions()) {
            if (a->data().toInt() == 3 && a->isCheckable())
                a->trigger();
        }
        QCOMPARE(rig.scope->Options->GetInt(optCounterType), qint64(3));
        QVERIFY(rig.status()->SizePanel()->text().endsWith(QStringLiteral(" MB")));
        QCOMPARE(rig.status()->SizePanel()->width(),
                 TMainStatus::SizePanelWidth(
                     rig.status()->SizePanel()->fontMetrics().horizontalAdvance(rig.status()->SizePanel()->text())));
    }

    void graphPaintsTheSpeedBitmap()
    {
        StatusRig rig;
        QImage bitmap(80, 20, QImage::Format_RGB32);
        bitmap.fill(Qt::red);
        rig.scope->SpeedBitmap = bitmap;
        TStatusSpeedGraph *graph = rig.status()->Graph();
        const QImage shot = graph->grab().toImage();
        QCOMPARE(graph->GraphRect(), QRect(0, 0, 82, graph->height()));
        QCOMPARE(QColor(shot.pixel(40, 10)), QColor(Qt::red));
        QCOMPARE(QColor(shot.pixel(2, 10)), QColor(Qt::red));
        QVERIFY(QColor(shot.pixel(0, 10)) != QColor(Qt::red));
        QVERIFY(QColor(shot.pixel(81, 10)) != QColor(Qt::red));
    }

    void trayClicksRestoreByRestoreSimple_data()
    {
        QTest::addColumn<bool>("restoreSimple");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("restored");
        QTest::newRow("simple, click") << true << false << true;
        QTest::newRow("simple, double click") << true << true << false;
        QTest::newRow("not simple, click") << false << false << false;
        QTest::newRow("not simple, double click") << false << true << true;
    }
    void trayClicksRestoreByRestoreSimple()
    {
        QFETCH(bool, restoreSimple);
        QFETCH(bool, doubleClick);
        QFETCH(bool, restored);
        StatusRig rig;
        rig.scope->Options->SetBool(optRestoreSimple, restoreSimple);
        rig.window.Action(TActionId::actMinimize)->trigger();
        QVERIFY(!rig.window.isVisible());
        QTRY_COMPARE(rig.scope->TrayIconTag, 1);
        if (doubleClick)
            rig.window.TrayDblClick();
        else
            rig.window.TrayClick();
        QCOMPARE(rig.window.isVisible(), restored);
        QCOMPARE(rig.scope->TrayIconTag, restored ? 0 : 1);
    }

    void downloadTrayMenuActsOnLiveDownloadsOnly()
    {
        ControllerScope scope;
        auto *live = new FakeDownload(QStringLiteral("http://host/a"));
        auto *gone = new FakeDownload(QStringLiteral("http://host/b"));
        TDownTrayPopup liveMenu(scope->Downloads->attach(live, nullptr));
        TDownTrayPopup goneMenu(scope->Downloads->attach(gone, nullptr));
        goneMenu.show();
        gone->Free();
        goneMenu.PauseAction()->trigger();
        goneMenu.CancelAction()->trigger();
        goneMenu.PropertiesAction()->trigger();
        liveMenu.PauseAction()->trigger();
        liveMenu.CancelAction()->trigger();
        QCOMPARE(live->Commands, (QList<quint8>{2, 4}));
        live->Free();
    }
};

QTEST_MAIN(TestMainStatus)
#include "tst_mainstatus.moc"
