/*
 * Tests TfoAddFilter. SetUrl turns an address into a wildcard pattern, and the dialog has two
 * uses. Opened by the controller through showAddFilter, it is a non-modal, parentless, on-top
 * window: OK adds the pattern to Options->Filters and the window deletes itself. Built as a child
 * for the banner-filter page, its buttons only set the result. The controller tests find the
 * window among the visible top-level widgets and hold it in a QPointer, so they can wait for it to
 * be deleted. A pattern that compacts to "*" is refused with PatternTooWide, and the window stays
 * open for correction.
 */
#include "common/modalanswer.h"
#include "common/uiwindowsscope.h"
#include "core/options.h"
#include "core/strings.h"
#include "ui/forms/addfilter.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

// The free-standing filter dialog the controller opened, or null.
TfoAddFilter *openFilterDialog()
{
    // Returns the first visible TfoAddFilter and skips hidden ones, so a closed dialog waiting for
    // deletion is not found.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<TfoAddFilter *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QLatin1String(name));
}

} // namespace

class TestAddFilter : public QObject
{
    Q_OBJECT

private slots:
    // Digit runs become one "*", dots and slashes after a "*" go, and the
    // "*/" and "**" left over are folded.
    void setUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("no digits") << "http://ads.example.com/banner.gif" << "http://ads.example.com/banner.gif";
        // Worked case: "468" → "*", "x" stays, "60" → "*", the "/" after it goes, "ad" stays, "12"
        // → "*", the "." after it goes, "gif" stays, giving "*x*ad*gif".
        QTest::newRow("size and number") << "468x60/ad12.gif" << "*x*ad*gif";
        QTest::newRow("runs split by a dot") << "ad1.2.gif" << "ad*gif";
        QTest::newRow("whole address") << "http://10.0.0.1/ads/468.gif" << "http://*ads/*gif";
        QTest::newRow("star slash") << "img/a*/b" << "img/a*b";
        QTest::newRow("star after digits") << "ad1*x" << "ad*x";
        // Folding runs once, so three stars leave two.
        QTest::newRow("three stars fold once") << "a***b" << "a**b";
        QTest::newRow("digits only") << "123.45/6" << "*";
        QTest::newRow("empty") << "" << "";
    }
    void setUrl()
    {
        QFETCH(QString, address);
        QFETCH(QString, pattern);
        TfoAddFilter dialog;
        dialog.SetUrl(address);
        QCOMPARE(dialog.Filter()->text(), pattern);
    }

    // The controller's use: a parentless window on top, OK adds the pattern
    // once and the window goes.
    void freeStandingOkAddsTheFilter()
    {
        UiControllerScope scope;
        Sucker->Options->Filters.clear();
        Sucker->Windows->showAddFilter(QStringLiteral("http://ads.example.com/468x60/ad12.gif"));
        QPointer<TfoAddFilter> dialog = openFilterDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Filter"));
        // Tag is 1 in the controller's use and 0 in the modal use.
        QCOMPARE(dialog->Tag(), 1);
        QVERIFY(!dialog->parentWidget());
        QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!dialog->isModal());
        QCOMPARE(dialog->Filter()->text(), QStringLiteral("http://ads.example.com/*x*ad*gif"));

        button(dialog, "OkButton")->click();
        QCOMPARE(Sucker->Options->Filters.items(), QStringList{"http://ads.example.com/*x*ad*gif"});
        // The window is deleted after the click returns, so the check waits for it.
        QTRY_VERIFY(dialog.isNull());
        // The scope's Ui records messages instead of showing them. An empty list means no
        // complaint.
        QVERIFY(scope.Ui->Messages.isEmpty());
    }

    void freeStandingCancelChangesNothing()
    {
        UiControllerScope scope;
        Sucker->Options->Filters.setItems({QStringLiteral("*doubleclick*")});
        Sucker->Windows->showAddFilter(QStringLiteral("http://ads.example.com/a.gif"));
        QPointer<TfoAddFilter> dialog = openFilterDialog();
        QVERIFY(dialog);
        button(dialog, "CancelButton")->click();
        QTRY_VERIFY(dialog.isNull());
        QCOMPARE(Sucker->Options->Filters.items(), QStringList{"*doubleclick*"});
    }

    // An address of digits, dots and slashes compacts to "*", which would
    // block every address: refused, and the dialog stays with it.
    void patternWithoutLiteralIsRefused()
    {
        UiControllerScope scope;
        Sucker->Options->Filters.clear();
        Sucker->Windows->showAddFilter(QStringLiteral("1234/56.78"));
        QPointer<TfoAddFilter> dialog = openFilterDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->Filter()->text(), QStringLiteral("*"));
        button(dialog, "OkButton")->click();
        // The refusal leaves the dialog visible and its text unchanged, so the user can edit it
        // and press OK again.
        QCOMPARE(scope.Ui->Messages, QStringList{Strings::PatternTooWide});
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->Filter()->text(), QStringLiteral("*"));
        QVERIFY(Sucker->Options->Filters.isEmpty());

        // Corrected by the user, it goes in.
        dialog->Filter()->setText(QStringLiteral("*/ads/*"));
        button(dialog, "OkButton")->click();
        QCOMPARE(Sucker->Options->Filters.items(), QStringList{"*/ads/*"});
        QTRY_VERIFY(dialog.isNull());
    }

    // Blanks are no pattern: OK adds nothing and says nothing.
    void blankPatternAddsNothing()
    {
        UiControllerScope scope;
        Sucker->Options->Filters.clear();
        Sucker->Windows->showAddFilter(QStringLiteral("http://ads.example.com/a.gif"));
        QPointer<TfoAddFilter> dialog = openFilterDialog();
        QVERIFY(dialog);
        dialog->Filter()->setText(QStringLiteral("   "));
        button(dialog, "OkButton")->click();
        // A blank pattern closes the window with no message and no filter added.
        QTRY_VERIFY(dialog.isNull());
        QVERIFY(scope.Ui->Messages.isEmpty());
        QVERIFY(Sucker->Options->Filters.isEmpty());
    }

    // The refusal's message opens over the dialog, which stays on top of
    // other windows: it is the dialog's own box and stays on top as well.
    void messageOpensOverTheDialog()
    {
        UiControllerScope scope;
        // With real window services installed, the refusal shows an actual QMessageBox, which
        // answerNextDialog catches, instead of a recorded message.
        scope->SetWindowServices(std::make_unique<UiWindowServices>());
        Sucker->Windows->showAddFilter(QStringLiteral("1234/56.78"));
        QPointer<TfoAddFilter> dialog = openFilterDialog();
        QVERIFY(dialog);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        bool answered = false;
        answerNextDialog([&](QDialog *box) {
            answered = true;
            QVERIFY(qobject_cast<QMessageBox *>(box));
            QCOMPARE(box->parentWidget(), dialog.data());
            QVERIFY(box->windowFlags() & Qt::WindowStaysOnTopHint);
            QCOMPARE(qobject_cast<QMessageBox *>(box)->text(), Strings::PatternTooWide);
            if (qEnvironmentVariableIsSet("SIVANO_GRAB_DIR")) {
                const QString folder = qEnvironmentVariable("SIVANO_GRAB_DIR");
                dialog->grab().save(folder + QStringLiteral("/addfilter.png"));
                box->grab().save(folder + QStringLiteral("/addfilter-message.png"));
            }
            box->accept();
        });
        button(dialog, "OkButton")->click();
        // The box runs inside the click, so answered is already set when the click returns.
        QVERIFY(answered);
        QVERIFY(dialog && dialog->isVisible());
        button(dialog, "CancelButton")->click();
        QTRY_VERIFY(dialog.isNull());
    }

    // The banner-filter page's use: the buttons only end the dialog.
    void modalUseOnlySetsTheResult()
    {
        UiControllerScope scope;
        Sucker->Options->Filters.clear();
        QWidget owner;
        TfoAddFilter dialog(&owner);
        QCOMPARE(dialog.Tag(), 0);
        dialog.Filter()->setText(QStringLiteral("*banner*"));
        dialog.show();
        button(&dialog, "OkButton")->click();
        // In the modal use, OK only accepts and leaves Filters empty.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(Sucker->Options->Filters.isEmpty());
        dialog.show();
        button(&dialog, "CancelButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestAddFilter)
#include "tst_addfilter.moc"
