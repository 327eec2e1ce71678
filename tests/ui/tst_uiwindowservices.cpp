/*
 * Tests the Qt window services from outside: hints raised through the controller or directly, the
 * progress window that a long history save opens, the layout and frames of the progress animation,
 * and the yes/no question box. Helpers find visible hint windows among the top-level widgets,
 * record the progress window's state after each saveProgress call, and answer a modal box from a
 * zero-delay timer. After each test, cleanup deletes any hints left open and checks that the
 * open-forms list is empty.
 */
#include "base/xmldocument.h"
#include "common/controllerscope.h"
#include "core/engine/history.h"
#include "core/engine/historyhost.h"
#include "core/options.h"
#include "ui/forms/hint.h"
#include "ui/forms/openforms.h"
#include "ui/forms/progress.h"
#include "ui/uiwindowservices.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Only visible top-level TfoHint windows count, so a hint that has hidden itself but is not yet
// deleted is not listed.
QList<TfoHint *> openHints()
{
    QList<TfoHint *> hints;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *hint = qobject_cast<TfoHint *>(w); hint && hint->isVisible())
            hints.append(hint);
    }
    return hints;
}

// What the progress window showed at each step of a save.
struct ProgressStep
{
    TfoProgress *Window;
    bool Visible;
    QString Caption;
    int Value;
    int Maximum;
};

// Calls the real saveProgress first and then records the window it left, so each entry shows the
// state after that step; with no window the entry has Visible false and -1 for both numbers.
class WatchedWindowServices : public UiWindowServices
{
public:
    void saveProgress(const QString &caption, int done, int total) override
    {
        UiWindowServices::saveProgress(caption, done, total);
        TfoProgress *w = progressWindow();
        Steps.append({w, w && w->isVisible(), w ? w->windowTitle() : QString(),
                      w ? w->ProgressBar1()->value() : -1, w ? w->ProgressBar1()->maximum() : -1});
    }
    QList<ProgressStep> Steps;
};

// Presses the button of the message box that opens next.
void pressInNextBox(QMessageBox::StandardButton button, QString *text, QMessageBox::Icon *icon)
{
    // A zero-delay timer fires only once an event loop runs, which is inside the modal exec of the
    // box the next call opens; activeModalWidget is then that box.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        *text = box->text();
        *icon = box->icon();
        box->button(button)->click();
    });
}

} // namespace

class TestUiWindowServices : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so a hint that one test left open cannot break the OpenForms
    // count of the next.
    void cleanup()
    {
        for (TfoHint *hint : openHints())
            delete hint;
        QCOMPARE(OpenForms().count(), 0);
    }

    // Through the controller's notification step, as the program shows them.
    void hintClosesOnItsOwnOnlyWithAutoClose_data()
    {
        QTest::addColumn<bool>("autoClose");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("interval");
        // With auto-close off, the timer never starts; a 5 s delay gives an interval of 5000 ms;
        // auto-close with delay 0 also leaves the timer idle, so 0 acts like off.
        QTest::newRow("auto-close off") << false << 5 << 0;
        QTest::newRow("auto-close after 5 s") << true << 5 << 5000;
        QTest::newRow("auto-close with delay 0") << true << 0 << 0;
    }
    void hintClosesOnItsOwnOnlyWithAutoClose()
    {
        QFETCH(bool, autoClose);
        QFETCH(int, delay);
        QFETCH(int, interval);
        ControllerScope controller;
        controller->SetWindowServices(std::make_unique<UiWindowServices>());
        controller->Options->SetBool(optHintsDisabled, false);
        controller->Options->SetBool(optHintsMinimized, true);
        controller->Options->SetBool(optMinimizeTray, false);
        controller->Options->SetBool(optAutoCloseMsg, autoClose);
        controller->Options->SetInt(optAutoCloseDelay, delay);
        controller->TrayIconTag = 1;

        controller->Notify(QStringLiteral("Download Complete"), QStringLiteral("<b>big.iso</b> is there"));
        QCOMPARE(openHints().size(), 1);
        QPointer<TfoHint> hint = openHints().constFirst();
        QCOMPARE(hint->windowTitle(), QStringLiteral("Download Complete"));
        QCOMPARE(hint->findChild<QLabel *>(QStringLiteral("StaticText1"))->text(), QStringLiteral("<b>big.iso</b> is there"));
        // The hint stays on top but is not modal, so it blocks no other window.
        QVERIFY(hint->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!hint->isModal());
        QCOMPARE(OpenForms().item(0), hint.data());

        QTimer *timer = hint->findChild<QTimer *>(QStringLiteral("Timer1"));
        QVERIFY(timer);
        // The timer runs only when an interval is expected: row two gives 5000 ms, and rows one
        // and three leave it stopped.
        QCOMPARE(timer->isActive(), interval > 0);
        if (interval > 0) {
            QCOMPARE(timer->interval(), interval);
            // The same timer, sooner, so the test does not wait five seconds.
            timer->start(20);
            // QTRY_VERIFY spins the event loop until the QPointer clears, which happens only when
            // the hint deletes itself on the timeout.
            QTRY_VERIFY(hint.isNull());
            QCOMPARE(OpenForms().count(), 0);
            return;
        }
        // Waiting 100 ms shows that no timer closes a hint without auto-close; only the OK button
        // does.
        QTest::qWait(100);
        QVERIFY(hint && hint->isVisible());
        hint->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        QTRY_VERIFY(hint.isNull());
    }

    void everyNotificationHasAHintOfItsOwn()
    {
        // Each call opens a window of its own rather than reusing the one still showing.
        UiWindowServices windows;
        windows.showHint(QStringLiteral("One"), QStringLiteral("first"), 0);
        windows.showHint(QStringLiteral("Two"), QStringLiteral("second"), 0);
        QCOMPARE(openHints().size(), 2);
        QCOMPARE(OpenForms().count(), 2);
        // Escape closes one the way OK does.
        QPointer<TfoHint> first = openHints().constFirst();
        QTest::keyClick(first, Qt::Key_Escape);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(openHints().size(), 1);
    }

    void longHistorySaveShowsOneProgressWindow()
    {
        ControllerScope controller;
        controller->Options->SetBool(optUseLog, true);
        controller->Options->SetBool(optDetailLog, true);
        auto owned = std::make_unique<WatchedWindowServices>();
        WatchedWindowServices *windows = owned.get();
        controller->SetWindowServices(std::move(owned));

        TSHistory history;
        history.Caption = QStringLiteral("Saving history");
        history.Limited = false;
        // Fifty items past ProgressThreshold make the save long enough to show progress; with N
        // items the recorder should hold N steps.
        const int items = TSHistory::ProgressThreshold + 50;
        for (int i = 0; i < items; ++i) {
            TSHistoryItem *item = history.Add();
            item->Url = QStringLiteral("http://127.0.0.1/file%1.bin").arg(i);
        }
        XmlElement saved(QStringLiteral("History"));
        history.SaveToXml(&saved);
        QCOMPARE(int(saved.children().size()), items);

        const QList<ProgressStep> &steps = windows->Steps;
        // There is one saveProgress call per item: step i (from 0) shows i + 1 of items, so step 0
        // shows 1, and the window pointer never changes, which means no second window opens.
        QCOMPARE(steps.size(), items);
        TfoProgress *window = steps.constFirst().Window;
        QVERIFY(window);
        for (int i = 0; i + 1 < items; ++i) {
            QCOMPARE(steps.at(i).Window, window);
            QVERIFY(steps.at(i).Visible);
            QCOMPARE(steps.at(i).Caption, QStringLiteral("Saving history"));
            QCOMPARE(steps.at(i).Value, i + 1);
            QCOMPARE(steps.at(i).Maximum, items);
        }
        // The last step closes it.
        QVERIFY(!steps.constLast().Window);
        QVERIFY(!windows->progressWindow());
        const QString log = controller.log();
        // With the detailed log on, form openings and closings are logged; one of each proves the
        // window was made once and closed once.
        QCOMPARE(log.count(QStringLiteral("] Opened Form TfoProgress\n")), 1);
        QCOMPARE(log.count(QStringLiteral("] Closed Form TfoProgress\n")), 1);
    }

    void progressAnimationSitsLeftOfTheBar()
    {
        TfoProgress progress;
        QProgressBar *bar = progress.ProgressBar1();
        QCOMPARE(bar->minimum(), 0);
        QCOMPARE(bar->maximum(), 100);
        const QRect before = bar->geometry();
        QVERIFY(progress.Animate1()->isHidden());
        progress.ShowAnimation();
        progress.show();
        // ShowAnimation moves the bar to x 25 and narrows it by 20 pixels, leaving room for the
        // 16x16 animation on its left.
        QCOMPARE(bar->x(), 25);
        QCOMPARE(bar->width(), before.width() - 20);
        QVERIFY(progress.Animate1()->isVisible());
        QMovie *movie = progress.Animate1()->movie();
        QVERIFY(movie && movie->isValid());
        QCOMPARE(movie->state(), QMovie::Running);
        QCOMPARE(movie->frameRect().size(), QSize(16, 16));
        QVERIFY(movie->frameCount() > 1);
        // Every frame decodes whole: a broken picture stops after a few pixels.
        for (int frame = 0; frame < movie->frameCount(); ++frame) {
            QVERIFY(movie->jumpToFrame(frame));
            const QImage image = movie->currentImage();
            // Counts the pixels with any alpha in the rows from 8 down, the lower half of a
            // 16-pixel frame; more than 40 means decoding got past the top rows. The failing
            // frame's number is the message.
            int opaque = 0;
            for (int y = 8; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) > 0;
            QVERIFY2(opaque > 40, qPrintable(QString::number(frame)));
        }
        QVERIFY(progress.Animate1()->geometry().right() < bar->x());
    }

    void questionIsAWarningWithYesAndNo_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("answer");
        // Buttons travel through the data table as ints and are cast back to StandardButton in the
        // test.
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void questionIsAWarningWithYesAndNo()
    {
        QFETCH(int, button);
        QFETCH(bool, answer);
        UiWindowServices windows;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Armed before ask, because ask blocks in the box's modal loop until the timer presses the
        // button.
        pressInNextBox(QMessageBox::StandardButton(button), &text, &icon);
        QCOMPARE(windows.ask(QStringLiteral("Do you really want to CLEAR the history?")), answer);
        QCOMPARE(text, QStringLiteral("Do you really want to CLEAR the history?"));
        QCOMPARE(icon, QMessageBox::Warning);
    }
};

QTEST_MAIN(TestUiWindowServices)
#include "tst_uiwindowservices.moc"
