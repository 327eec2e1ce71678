/*
 * Tests the "add again" question, both through UiWindowServices::askAddAgain and directly on a
 * TfoAddAgain form. The answers test uses answerNextDialog to act on the modal dialog while
 * askAddAgain waits. The callback records the combo entries and the title, then either picks an
 * entry and clicks OK or closes the window. The other two tests call Setup directly and check the
 * label text, the window flags and the size the form chooses for short and long addresses.
 */
#include "common/controllerscope.h"
#include "common/modalanswer.h"
#include "core/strings.h"
#include "core/windowservices.h"
#include "ui/forms/addagain.h"
#include "ui/uiwindowservices.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

class TestAddAgain : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<bool>("queued");
        QTest::addColumn<int>("pick");  // -1 closes the window
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("answer");
        // Entry order matters, because each row maps a combo index to an answer. A downloaded file
        // offers four entries with update first. A queued one offers three, with priority first
        // and no "again". Closing the window gives AddCancel, the same answer as picking the last
        // entry.
        const QStringList downloaded{Strings::AddUpdate, Strings::AddAgain, Strings::AddBrowser, Strings::AddCancel};
        const QStringList queued{Strings::AddPriority, Strings::AddBrowser, Strings::AddCancel};
        QTest::newRow("downloaded, first") << false << 0 << downloaded << int(AddUpdate);
        QTest::newRow("downloaded, again") << false << 1 << downloaded << int(AddAgain);
        QTest::newRow("downloaded, browser") << false << 2 << downloaded << int(AddBrowser);
        QTest::newRow("downloaded, nothing") << false << 3 << downloaded << int(AddCancel);
        QTest::newRow("downloaded, closed") << false << -1 << downloaded << int(AddCancel);
        QTest::newRow("queued, first") << true << 0 << queued << int(AddPriority);
        QTest::newRow("queued, browser") << true << 1 << queued << int(AddBrowser);
        QTest::newRow("queued, closed") << true << -1 << queued << int(AddCancel);
    }
    void answers()
    {
        QFETCH(bool, queued);
        QFETCH(int, pick);
        QFETCH(QStringList, entries);
        QFETCH(int, answer);
        ControllerScope scope;
        UiWindowServices windows;
        QStringList listed;
        QString title;
        // The callback runs while askAddAgain is blocked in the dialog. It fills listed and title,
        // which are compared only after the call returns.
        answerNextDialog([&](QDialog *dialog) {
            title = dialog->windowTitle();
            auto *box = dialog->findChild<QComboBox *>(QStringLiteral("ComboBox1"));
            for (int i = 0; i < box->count(); ++i)
                listed.append(box->itemText(i));
            // Every row expects the first entry to be preselected before the callback changes it.
            QCOMPARE(box->currentIndex(), 0);
            if (pick < 0) {
                dialog->close();
                return;
            }
            box->setCurrentIndex(pick);
            dialog->findChild<QPushButton *>(QStringLiteral("OkButton"))->click();
        });
        QCOMPARE(windows.askAddAgain(QStringLiteral("http://h.test/a.zip"), queued), answer);
        QCOMPARE(listed, entries);
        QCOMPARE(title, Strings::AddTitle);
    }

    void messageText()
    {
        // Strings::AddText is global. It is restored straight after Setup, and the label already
        // holds the text by then, so the text is read during Setup.
        const QString saved = Strings::AddText;
        Strings::AddText = QStringLiteral("Seen %url%\rand %URL% again");
        TfoAddAgain dialog;
        dialog.Setup(false, QStringLiteral("<b>http://h.test/</b>"));
        Strings::AddText = saved;
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label1"));
        // Only the lowercase "%url%" is replaced and "%URL%" stays. The "\r" becomes "\n". The
        // address's markup shows as literal text because the label is plain text.
        QCOMPARE(label->text(), QStringLiteral("Seen <b>http://h.test/</b>\nand %URL% again"));
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!dialog.parentWidget());
    }

    void width()
    {
        TfoAddAgain shortOne;
        shortOne.Setup(true, QStringLiteral("http://h.test/a.zip"));
        // A short address keeps the designed width, and the height is the bottom panel plus the
        // label plus 10.
        QCOMPARE(shortOne.width(), TfoAddAgain::DesignedWidth);
        auto *label = shortOne.findChild<QLabel *>(QStringLiteral("Label1"));
        auto *panel = shortOne.findChild<QWidget *>(QStringLiteral("BottomPanel"));
        QCOMPARE(shortOne.height(), panel->height() + label->height() + 10);

        TfoAddAgain longOne;
        longOne.Setup(false, QStringLiteral("http://h.test/") + QString(200, QLatin1Char('x')) + QStringLiteral(".zip"));
        auto *longLabel = longOne.findChild<QLabel *>(QStringLiteral("Label1"));
        // A long address widens the label past the designed width. The window then grows to label
        // + 5 and still holds the OK button.
        QVERIFY(longLabel->width() > TfoAddAgain::DesignedWidth);
        QCOMPARE(longOne.width(), longLabel->width() + 5);
        QVERIFY(longOne.findChild<QPushButton *>(QStringLiteral("OkButton"))->geometry().right() < longOne.width());
        if (qEnvironmentVariableIsSet("SIVANO_GRAB")) {
            shortOne.grab().save(QStringLiteral("/tmp/addagain.png"));
            longOne.grab().save(QStringLiteral("/tmp/addagain-long.png"));
        }
    }
};

QTEST_MAIN(TestAddAgain)
#include "tst_addagain.moc"
